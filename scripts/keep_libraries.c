/* Preloaded by scripts/soak.sh into a build with the leak check: dlclose leaves every library
 * loaded, so that the check at exit still sees the memory a library holds from its own globals (the
 * GL driver's, which SDL unloads when it quits) and can name the library of each stack frame. With
 * the library unloaded, its blocks read as leaks "from an unknown module". */
int dlclose(void *handle) {
  (void)handle;
  return 0;
}
