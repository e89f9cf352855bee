// The page request side of the rendering-server protocol: the page record, the form fields and
// request forms, the fetch thread with its progress status, the blocking GetFile helpers, and
// the reading of the server's answers.
#pragma once

#include "protocol/fetchstatus.h"
#include "protocol/formbody.h"
#include "protocol/formsettings.h"
#include "protocol/getfile.h"
#include "protocol/networkthread.h"
#include "protocol/pageanswer.h"
#include "protocol/pagedata.h"
#include "protocol/pageloadview.h"
#include "protocol/requesturls.h"
#include "protocol/serverversion.h"
#include "protocol/wrphtml.h"
