#pragma once

class Main;

// The daily-margin and exposure-percentage imports, the margin-benefit pair
// master and the per-lot margin report, under their form names.
void registerDailyMarginScreens(Main& main);
