// Connects the foreign-function layer to the evaluator and `make`: struct field paths,
// routine calls and making routines and structs go through hooks that start-up sets here.
#pragma once

// Installs the hooks; start-up calls it once, before any script runs.
void foreign_interface_install();
