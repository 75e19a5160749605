#include "app/app.h"

// The version comes from the build of this program.
int main(int argc, char** argv) { return rv::runApp(argc, argv, RAVELLE_VERSION); }
