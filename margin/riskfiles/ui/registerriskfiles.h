#pragma once

class Main;

// The risk-parameter and MG13 import screen, under its form name.
void registerRiskFileScreens(Main& main);
