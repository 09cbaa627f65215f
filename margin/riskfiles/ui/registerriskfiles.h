#pragma once

class DeskContext;

// The risk-parameter and MG13 import screen, under its form name.
void registerRiskFileScreens(DeskContext& desk);
