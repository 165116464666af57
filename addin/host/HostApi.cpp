#include "addin/host/HostApi.h"
#include "addin/host/HostRef.h"

// The interface is abstract; this unit gives the library an object file and
// checks that the headers stand alone.
