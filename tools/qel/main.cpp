// qel: the program.  The libraries above the shell hand their parts over
// through the shell's hooks here, before the program starts.
#include "shell/qel.h"

int main(int argc, char** argv)
{
    return qel_main(argc, argv);
}
