#pragma once
// A server-only block: on the server it clears the active role's bExecutesOnClient for its
// lifetime, so calls made inside are sent to the clients and registrations are announced even
// while the server executes a received call. Code in the block works only when !isClient.
class ServerScope {
public:
  ServerScope();
  ~ServerScope();
  ServerScope(const ServerScope&) = delete;
  ServerScope& operator=(const ServerScope&) = delete;

  bool savedExecutesOnClient = false;
  bool isClient = true;
};
