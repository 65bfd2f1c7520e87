#include "ZonaryResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerBundle()
{
    Q_INIT_RESOURCE(zonary);
}

static void unregisterBundle()
{
    Q_CLEANUP_RESOURCE(zonary);
}

namespace {

// Constructed before the static objects of default priority and therefore
// destroyed after them, so the bundle outlives every other static object.
struct BundleRegistration
{
    BundleRegistration() { registerBundle(); }
    ~BundleRegistration() { unregisterBundle(); }
};

__attribute__((init_priority(200))) BundleRegistration registration;

} // namespace

// Referenced by the linker option of the zonary_resources target so that this
// object file, and with it the registration above, is part of every program.
extern "C" const char zonaryResourceAnchor = 0;

void initZonaryResources()
{
    registerBundle();
}
