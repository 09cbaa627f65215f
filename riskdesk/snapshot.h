#pragma once

class Con3;

// "Save Same Day Margin": SYMBOLMARGIN_PREV becomes a copy of SYMBOLMARGIN,
// columns and rows as they stand. The old copy is replaced only when the new
// one is complete (one transaction); on failure the old copy stays and
// DbError is thrown.
void SaveSameDayMargin(Con3& con);
