#include "LinkTestSupport.h"
