// QVLOAD: puts the trustee assignments, owners and inherited rights masks
// that QVSAVE saved back onto a NetWare server.
#include "run_control.h"

int main(int argc, char* argv[]) {
  return run_restorer(argc, argv);
}
