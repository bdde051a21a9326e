// The screen layer wired to the shell: the screen entries of the shell's
// hooks (shell/hooks.h), the renderer's frame work, and the loading screen.
// The program installs them at start (tools/qel); tests that want the real
// screen layer do the same.
#ifndef SHELL_SCREENHOOKS_H
#define SHELL_SCREENHOOKS_H

struct LoadingScreen;

// Fills shellHooks.screen with the screen layer's functions and gives the
// renderer its frame hooks: the music step (shellHooks.sound.musicUpdate),
// the screen layer's frame, the upload mark, and sleeps on the event loop's
// clock.
void screenhooks_install();

// The start-up screen: the progress bar advanced once with its caption,
// presented at once.
void screenhooks_showLoading(const LoadingScreen& screen);

#endif
