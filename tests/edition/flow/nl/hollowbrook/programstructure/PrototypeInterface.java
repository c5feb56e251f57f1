package nl.hollowbrook.programstructure;

/** What every program's prototype interface extends. */
public interface PrototypeInterface {
}
