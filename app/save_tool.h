#pragma once
// `velmora save dump FILE` prints the record in a save file as JSON;
// `velmora save write JSON FILE` writes one from JSON (a file, or "-" for standard input).
// argv starts after "save" (argv[0] is "dump" or "write"). Returns the process exit code:
// 0 on success, 1 on bad input (one line on stderr), 2 on bad usage.
int RunSaveTool(int argc, char** argv);
