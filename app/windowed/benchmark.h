// haulage --benchmark: the windowed game on a fixed run, measured.
//
// From a fresh store and the default settings (vsync off), the benchmark
// opens the main menu (the time from the process's start to that first
// frame is the cold start), picks the first cargo level through the menu
// as a player would, and hands the truck to the autopilot, which drives
// the level's route out of Port Haven's freight yard, through the town and
// down the coast highway: the busiest part of the map. It measures that
// drive for --seconds of game time (30 by default), each frame a fixed
// 1/60 s of game time so that every machine drives the same route, then
// prints the figures and exits:
//
//   startup: 190 ms from the process's start to the first menu frame
//   frames: 1800 frames in 21.4 s
//   fps: median 84.2
//   frame ms: median 11.9, p99 17.3, worst 25.0
//   physics: 310.2 us a step over 1800 steps
//   level start: 21.0 ms, the frame that left the loading panel for the level (1.8x the median
//   frame)
//   level start split: game frame 20.4 ms (the scene load 18.5), not drawn
//   level first drawn: 19.5 ms, the next frame, which drew the level first (1.6x the median frame)
//   level first drawn split: game frame 1.2 ms, draw lists 1.1, render 12.3, present 4.6
//   peak RSS: 182.4 MB
#pragma once

#include <string>
#include <vector>

#include "app/cli.h"
#include "app/windowed/turn_split.h"

namespace hl::app {

struct BenchmarkFigures {
    double startup_ms = 0;
    int frames = 0;
    double seconds = 0;  // real time of the measured drive
    double median_ms = 0, p99_ms = 0, worst_ms = 0;
    double physics_us = 0;
    int physics_steps = 0;
    double peak_rss_mb = 0;
    double distance_m = 0;  // how far the truck went while measured
    /// The frame that left the loading panel for the level (milliseconds).
    double level_start_ms = 0;
    /// Where that frame's time went.
    TurnSplit level_start;
    /// The frame that drew the level first (milliseconds): the one after the
    /// level start, which leaves the last picture up while it loads.
    double level_drawn_ms = 0;
    TurnSplit level_drawn;
};

/// The figures of a list of frame times (milliseconds).
void frame_statistics(std::vector<double> frame_ms, BenchmarkFigures& out);
/// The figure lines as printed.
std::string format_figures(const BenchmarkFigures& f);
/// Peak resident memory of this process, in megabytes.
double peak_rss_mb();

/// Runs the benchmark; returns the exit code.
int run_benchmark(const Options& options);

}  // namespace hl::app
