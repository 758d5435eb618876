# After the link: writes the program's size into the page, so its loading bar can count the
# download whatever length the host sends (cmake -DPAGE=velmora.html -DWASM=velmora.wasm -P ...).
file(SIZE "${WASM}" size)
file(READ "${PAGE}" text)
string(REPLACE "0/*wasm-size*/" "${size}/*wasm-size*/" text "${text}")
file(WRITE "${PAGE}" "${text}")
