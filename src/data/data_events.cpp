/*
 * Hands out one shared DataEvents object, built at the first call.
 */
#include "data/data_events.h"

DataEvents& DataEvents::instance()
{
    static DataEvents events;
    return events;
}
