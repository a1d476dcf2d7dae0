#include "core/model/PrivilegeUnit.h"
