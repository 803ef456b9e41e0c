#pragma once

// The whole host program; main() only calls it. argc must outlive the call, as Qt's
// application object keeps a reference to it.
int runHost(int &argc, char **argv);
