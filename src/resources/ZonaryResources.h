#pragma once

// Registers the compiled-in resource bundle (needed because it lives in a static
// library). Programs that link the bundle have it registered during static
// initialisation, before other static objects of default priority such as
// g_user are constructed; calling this again is harmless.
void initZonaryResources();
