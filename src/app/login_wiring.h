#pragma once
// Start-up wiring of the login: the windows of higher layers that the login
// window and the login-code window open, and the program's mail sender (its
// run flag, worker guard and bookkeeping; the sending account and the
// [mail] transport, SMTP host or outbox folder). Called once by main after
// every window exists.
namespace platform { class Forms; }

void registerLoginWiring(platform::Forms& forms);
