#include "app/ScriptComponent.h"
