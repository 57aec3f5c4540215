; Never looks at the close request: the runner must end it.
loop:   CLS     0x203040
        FRAME
        JUMP    loop
