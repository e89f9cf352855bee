#include <vector>
#include <unistd.h>
#include "os/own.h"
#include "net/client.h"
