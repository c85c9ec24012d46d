/*
 * Hands the arguments to cliMain and returns its result as exit status.
 */
#include "cli/cli_app.h"

int main(int argc, char **argv) {
    return plix::cli::cliMain(argc, argv);
}
