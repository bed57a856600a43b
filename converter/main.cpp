// Quorvel-2-CSV: turns TRUSTEE.DAT of the current directory into
// TRUSTEE.CSV. It takes no options; anything on the command line is ignored.
#include "terminal.h"
#include "trustee_to_csv.h"

int main() {
  terminal_install_signal_handlers();
  return convert_trustee_file();
}
