package nl.hollowbrook.builtins.cobol;

/** Built-in functions: none is needed here. */
public final class Builtins {
   private Builtins() {}
}
