/*
 * Passes the arguments to runShell() and returns its exit status.
 */
#include "shell/shell_app.h"

int main(int argc, char **argv) {
    return plix::shell::runShell(argc, argv);
}
