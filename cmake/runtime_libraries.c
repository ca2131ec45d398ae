/* Links the libraries tarn opens on first use, so that dpkg-shlibdeps can
   name the packages that hold them; never run or installed. */
int main(void) { return 0; }
