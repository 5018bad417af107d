#pragma once
// Polynomial fits of large curves run on a worker, the window staying free;
// each delivers its result to the plot that asked for it
// (plotter_fits.cpp). A plot closed meanwhile tells its fits to stop.
class Plotter;

// The fits still running for the plot.
int runningFits(const Plotter& plot);
// Waits for them and takes their results (a script goes on only then).
void waitForFits(Plotter& plot);
