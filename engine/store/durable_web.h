#pragma once
// The page's data folder lives in the browser's storage (IndexedDB): files are written to memory
// first and reach the storage when it is flushed. Every durable write of the game ends in an
// fsync, which requests a flush; the page also flushes when it is hidden or closed.
namespace engine::storage::web {

// Starts writing the data folder to the browser's storage (at once, or as soon as the flush
// under way ends). Failures reach engine::storage as a fault the player is told about.
void Flush();
// Whether the data folder is kept by the browser (false in private mode, say).
bool Persistent();

}  // namespace engine::storage::web
