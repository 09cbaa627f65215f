#pragma once

class DeskContext;

// The daily-margin and exposure-percentage imports, the margin-benefit pair
// master and the per-lot margin report, under their form names.
void registerDailyMarginScreens(DeskContext& desk);
