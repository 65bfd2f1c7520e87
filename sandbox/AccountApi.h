#pragma once

class ApiRouter;

// Sign-in (password and WeChat), device checks and the client version.
namespace AccountApi {
void registerRoutes(ApiRouter &router);
} // namespace AccountApi
