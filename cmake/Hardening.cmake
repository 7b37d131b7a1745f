# The hardening Debian builds its own packages with (dpkg-buildflags with
# hardening=+all): fortified C library calls and a stack protector when
# compiling, a read-only global offset table when linking. Not with the
# sanitizers, whose own checks take the fortified calls' place.
if(WIN32)
    # For Windows: address-space randomisation (64-bit, relocatable) and a
    # stack that cannot be executed; a stack protector (libssp, linked in).
    add_compile_options(-fstack-protector-strong)
    add_link_options(-fstack-protector-strong -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)
elseif(NOT TRAVIK_SANITIZE AND NOT TRAVIK_FUZZ)
    add_compile_options(-fstack-protector-strong
                        $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
                        $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
