#pragma once
// Links the engine core's bring-up, frame loop and game-module binding into the test, as
// the client program links them, so that their static variables are registered too.
bool Registry_LinkEngineServices();
