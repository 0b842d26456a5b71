#include "themes/page/testing/FakeThemesLibrary.h"
