#pragma once

class ApiRouter;

// The line catalogue and the lines of each plan.
namespace LineApi {
void registerRoutes(ApiRouter &router);
} // namespace LineApi
