#include "hostapi/HostApi.h"
#include "hostapi/HostRef.h"

// The interface is abstract; this unit gives the library an object file and
// checks that the headers stand alone.
