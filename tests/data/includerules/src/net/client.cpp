#include <curl/curl.h>
#include "os/layer.h"
#include <openssl/ssl.h>
