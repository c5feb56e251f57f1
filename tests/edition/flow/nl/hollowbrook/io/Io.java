package nl.hollowbrook.io;

/** Input and output: none is needed here. */
public final class Io {
   private Io() {}
}
