#pragma once

// Registers the compiled-in resource bundle (needed because it lives in a static
// library). Safe to call more than once.
void initZonaryResources();
