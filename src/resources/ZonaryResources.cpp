#include "ZonaryResources.h"

void initZonaryResources()
{
}
