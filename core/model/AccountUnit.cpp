#include "core/model/AccountUnit.h"
