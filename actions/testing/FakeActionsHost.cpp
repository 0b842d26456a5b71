#include "actions/testing/FakeActionsHost.h"
