#include "Grustring/Grustring.h"

#include <gtest/gtest.h>
