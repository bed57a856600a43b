/*
 * Pins the exact text of finding lines: the grammar of a whole line, the doubling of quotes, the
 * bracketed rights and the two notations of codes. The line cases build a finding_line part by
 * part and compare the whole of str(), so padding, blanks between parts and the line end must all
 * match to the character. The quote, rights and code helpers are also tested alone, with inputs
 * such as an empty text.
 */
#include "findings.h"

#include <gtest/gtest.h>

namespace {

// The padding keeps the kind letters in one column: "irm" is followed by five blanks, "no-path" by
// one. A name line has neither kind nor path, so its quoted name starts in that column.
TEST(FindingLine, TheGrammarOfEachWord) {
  const struct {
    // Held by value: the chained part calls return a reference, and a reference member would
    // dangle once the array is initialised.
    finding_line line;
    const char* text;
  } cases[] = {
      {finding_line(finding_word::missing, 'D', "SYS:\\PUBLIC")
           .name("CN=Helpdesk.OU=IT.O=Acme")
           .rights(0x005B),
       "missing D \"SYS:\\PUBLIC\" \"CN=Helpdesk.OU=IT.O=Acme\" [ RWCE F ]\n"},
      {finding_line(finding_word::differs, 'F', "SYS:\\APPS\\TOOL.EXE")
           .name("CN=Staff.OU=IT.O=Acme")
           .rights(0x0041)
           .target_rights(0x0043),
       "differs F \"SYS:\\APPS\\TOOL.EXE\" \"CN=Staff.OU=IT.O=Acme\" [ R    F ] target [ RW   F "
       "]\n"},
      {finding_line(finding_word::owner, 'D', "SYS:\\HOME\\JSMITH")
           .name("CN=JSmith.OU=IT.O=Acme")
           .target_name("CN=Admin.OU=IT.O=Acme"),
       "owner   D \"SYS:\\HOME\\JSMITH\" \"CN=JSmith.OU=IT.O=Acme\" target "
       "\"CN=Admin.OU=IT.O=Acme\"\n"},
      {finding_line(finding_word::irm, 'D', "SYS:\\APPS").rights(0x0041).target_rights(0x01FB),
       "irm     D \"SYS:\\APPS\" [ R    F ] target [SRWCEMFA]\n"},
      {finding_line(finding_word::no_path, 'D', "SYS:\\OLD\\GONE").name("CN=Bob.OU=Sales.O=Acme"),
       "no-path D \"SYS:\\OLD\\GONE\" \"CN=Bob.OU=Sales.O=Acme\"\n"},
      {finding_line(finding_word::create, 'D', "SYS:\\NEW").name("CN=Bob.OU=Sales.O=Acme"),
       "create  D \"SYS:\\NEW\" \"CN=Bob.OU=Sales.O=Acme\"\n"},
      {finding_line(finding_word::no_name, 'D', "SYS:\\APPS").name("BARNEY").code(-601),
       "no-name D \"SYS:\\APPS\" \"BARNEY\" -601\n"},
      {finding_line(finding_word::refused, 'D', "SYS:\\APPS")
           .name("CN=Bob.O=Acme")
           .text("rights line cut short"),
       "refused D \"SYS:\\APPS\" \"CN=Bob.O=Acme\" rights line cut short\n"},
      {finding_line(finding_word::extra, 'D', "SYS:\\PUBLIC").name("CN=Temp.O=Acme").rights(0x0001),
       "extra   D \"SYS:\\PUBLIC\" \"CN=Temp.O=Acme\" [ R      ]\n"},
      {finding_line(finding_word::same, 'D', "SYS:\\PUBLIC").name("[Public][NDS]").rights(0x0041),
       "same    D \"SYS:\\PUBLIC\" \"[Public][NDS]\" [ R    F ]\n"},
      {finding_line(finding_word::name).name("BARNEY").resolved_to_none(),
       "name    \"BARNEY\" -> (none)\n"},
      {finding_line(finding_word::name).name("WILMA").resolved_to("CN=Wilma.OU=HQ.O=Corp"),
       "name    \"WILMA\" -> \"CN=Wilma.OU=HQ.O=Corp\"\n"},
      {finding_line(finding_word::differs, 'D', "SYS:X")
           .name("N")
           .rights(0)
           .target_unreadable(0x8801),
       "differs D \"SYS:X\" \"N\" [        ] target unreadable 0x8801\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.line.str(), c.text);
}

TEST(Quoted, InnerQuotesAreDoubled) {
  EXPECT_EQ(quoted(""), "\"\"");
  EXPECT_EQ(quoted("SYS:\\A \"B\""), "\"SYS:\\A \"\"B\"\"\"");
  // A lone quote gives four: two for the doubled character and two around it.
  EXPECT_EQ(quoted("\""), "\"\"\"\"");
}

TEST(RightsForm, TheDataFilesBracketsAndBitsWithoutALetterAfterThem) {
  EXPECT_EQ(rights_form(0), "[        ]");
  EXPECT_EQ(rights_form(all_rights), "[SRWCEMFA]");
  // The bit has no letter, so the brackets stay blank and only the suffix shows that the mask is
  // not zero.
  EXPECT_EQ(rights_form(0x0004), "[        ]+0x0004");
  // 0x8041 splits into 0x0041, shown as R and F, and the leftover 0x8000.
  EXPECT_EQ(rights_form(0x8041), "[ R    F ]+0x8000");
}

TEST(CodeText, DirectoryServicesCodesInDecimalOthersInHexadecimal) {
  EXPECT_EQ(code_text(-601), "-601");
  EXPECT_EQ(code_text(0x899C), "0x899c");
  EXPECT_EQ(code_text(0x88FF), "0x88ff");
}

}  // namespace
