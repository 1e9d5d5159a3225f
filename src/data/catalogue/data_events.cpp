#include "data/catalogue/data_events.h"

DataEvents& DataEvents::instance()
{
    static DataEvents events;
    return events;
}
