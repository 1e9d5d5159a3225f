/*
 * Holds the one shared DataEvents object, created on first use.
 */
#include "data/catalogue/data_events.h"

namespace vantel {

DataEvents& DataEvents::instance()
{
    static DataEvents events;
    return events;
}

} // namespace vantel
