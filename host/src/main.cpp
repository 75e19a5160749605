#include "app/app.h"

int main(int argc, char** argv) { return rv::runApp(argc, argv); }
