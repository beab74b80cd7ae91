// The process entry belongs to the framework; the program supplies theApp.
#include "framework/entry.h"

int main(int argc, char** argv)
{
    return corda_main(argc, argv);
}
